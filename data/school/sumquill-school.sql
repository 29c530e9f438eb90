-- Sumquill on a school's PostgreSQL server: the schema, the roles and the
-- row-level security policies, in one file that the administrator runs once
-- as the database's owner (and again after an upgrade; it is safe to repeat):
--
--     psql -d school -v ON_ERROR_STOP=1 -f sumquill-school.sql
--
-- Pupils and teachers log in with their own database roles (their school
-- login, through peer, Kerberos or password authentication as the school
-- configures it in pg_hba.conf; never a password in Sumquill's files).
-- Grant the roles below to them:
--
--     GRANT sumquill_pupil TO anna;
--     GRANT sumquill_teacher TO mr_berg;
--     INSERT INTO sumquill.class_members (class, pupil) VALUES ('3b', 'anna');
--     INSERT INTO sumquill.class_teachers (class, teacher) VALUES ('3b', 'mr_berg');
--
-- A pupil reads and writes only its own answers; a teacher reads the answers
-- of the pupils in its classes and writes none.

BEGIN;

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'sumquill_pupil') THEN
        CREATE ROLE sumquill_pupil NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'sumquill_teacher') THEN
        CREATE ROLE sumquill_teacher NOLOGIN;
    END IF;
END
$$;

CREATE SCHEMA IF NOT EXISTS sumquill;
REVOKE ALL ON SCHEMA sumquill FROM PUBLIC;
GRANT USAGE ON SCHEMA sumquill TO sumquill_pupil, sumquill_teacher;

-- The version of this schema; the program refuses a server whose version it
-- does not know, and tells the administrator so.
CREATE TABLE IF NOT EXISTS sumquill.schema_version (version integer NOT NULL);
INSERT INTO sumquill.schema_version (version)
    SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM sumquill.schema_version);
GRANT SELECT ON sumquill.schema_version TO sumquill_pupil, sumquill_teacher;

-- Each solved question, once. Its id is made on the pupil's machine (the set's
-- token and the question's number in it), so sending it again after a lost
-- connection never stores it twice.
CREATE TABLE IF NOT EXISTS sumquill.answers (
    set_token text NOT NULL,
    number integer NOT NULL CHECK (number BETWEEN 1 AND 1000),
    pupil name NOT NULL DEFAULT current_user,
    machine text NOT NULL,
    set_started timestamptz NOT NULL,
    shown timestamptz NOT NULL,
    operation integer NOT NULL CHECK (operation BETWEEN 1 AND 4),
    level integer NOT NULL CHECK (level BETWEEN 1 AND 3),
    question text NOT NULL,
    answer text NOT NULL,
    first_try_right boolean NOT NULL,
    wrong_clicks integer NOT NULL CHECK (wrong_clicks >= 0),
    seconds real NOT NULL,
    PRIMARY KEY (set_token, number)
);
CREATE INDEX IF NOT EXISTS answers_by_pupil ON sumquill.answers (pupil, shown);
CREATE INDEX IF NOT EXISTS answers_by_time ON sumquill.answers (shown);

CREATE TABLE IF NOT EXISTS sumquill.class_members (
    class text NOT NULL,
    pupil name NOT NULL,
    PRIMARY KEY (class, pupil)
);
CREATE TABLE IF NOT EXISTS sumquill.class_teachers (
    class text NOT NULL,
    teacher name NOT NULL,
    PRIMARY KEY (class, teacher)
);

REVOKE ALL ON sumquill.answers, sumquill.class_members, sumquill.class_teachers FROM PUBLIC;
GRANT SELECT, INSERT ON sumquill.answers TO sumquill_pupil;
GRANT SELECT ON sumquill.answers, sumquill.class_members, sumquill.class_teachers
    TO sumquill_teacher;

ALTER TABLE sumquill.answers ENABLE ROW LEVEL SECURITY;
ALTER TABLE sumquill.answers FORCE ROW LEVEL SECURITY;
ALTER TABLE sumquill.class_members ENABLE ROW LEVEL SECURITY;
ALTER TABLE sumquill.class_teachers ENABLE ROW LEVEL SECURITY;

-- An earlier form of the teachers' policy went through a function.
DROP POLICY IF EXISTS teacher_reads_class ON sumquill.answers;
DROP FUNCTION IF EXISTS sumquill.teaches(name);
DROP FUNCTION IF EXISTS sumquill.teaches(name, name);

DROP POLICY IF EXISTS pupil_reads_own ON sumquill.answers;
DROP POLICY IF EXISTS pupil_writes_own ON sumquill.answers;
CREATE POLICY pupil_reads_own ON sumquill.answers FOR SELECT TO sumquill_pupil
    USING (pupil = current_user);
CREATE POLICY pupil_writes_own ON sumquill.answers FOR INSERT TO sumquill_pupil
    WITH CHECK (pupil = current_user);
-- The class lists a teacher may read are themselves limited by the policies
-- below, so the pupils it sees are those of its own classes; the list is
-- read once per query, not once per answer.
CREATE POLICY teacher_reads_class ON sumquill.answers FOR SELECT TO sumquill_teacher
    USING (pupil IN (SELECT m.pupil FROM sumquill.class_members m
                     JOIN sumquill.class_teachers t ON t.class = m.class
                     WHERE t.teacher = current_user));

DROP POLICY IF EXISTS teacher_reads_own_classes ON sumquill.class_teachers;
DROP POLICY IF EXISTS teacher_reads_members ON sumquill.class_members;
CREATE POLICY teacher_reads_own_classes ON sumquill.class_teachers FOR SELECT
    TO sumquill_teacher USING (teacher = current_user);
CREATE POLICY teacher_reads_members ON sumquill.class_members FOR SELECT
    TO sumquill_teacher USING (class IN (
        SELECT t.class FROM sumquill.class_teachers t WHERE t.teacher = current_user));

COMMIT;
